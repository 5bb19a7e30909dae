#include "hostvalues/Any.h"

#include <cstring>
#include <cwchar>

#include "hostvalues/AnyNumbers.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/VMBindings.h"
#include "hostvalues/monetaire.h"
#include "runtime/KSBIN.h"
#include "runtime/STManipAUB.h"
#include "runtime/STR.h"
#include "runtime/STRCodePage.h"
#include "runtime/XYString.h"

namespace {

// A scratch area that a conversion fills with one raw representation.
struct alignas(8) STScratch {
  BYTE m_aby[ANY_SCRATCH_SIZE] = {};
};

UINT CodePageOf(const STOCAW* record) {
  return record != nullptr ? record->m_nCodePage : static_cast<UINT>(STR_nGetCurrentCodePage());
}

}  // namespace

CAny::CAny() : m_dwZero(0) {
  m_clIntern.InstallBase();
  m_clIntern.m_wType = KSTYPE_VIDE;
#ifndef _WIN32
  m_clIntern.m_wReserved = 0;
#endif
  std::memset(m_clIntern.m_abyValue, 0, sizeof m_clIntern.m_abyValue);
}

CAny::CAny(const CAny& other) : CAny() { *this = other; }

CAny& CAny::operator=(const CAny& other) {
  if (this != &other) {
    __SetType(other.nGetTypeCode(), 0);
    other.m_clIntern.Duplique(this);
  }
  return *this;
}

CAny::~CAny() { m_clIntern.Libere(); }

template <class Behaviour>
void CAny::_Install(uint16_t typeWord, int keep) {
  m_clIntern.m_pVTable = AnyVTable<Behaviour>::p();
  m_clIntern.m_wType = typeWord;
  if (keep == 0) Behaviour::s_Init(&m_clIntern);
}

void CAny::__SetType(uint16_t type, int keep) {
  if (m_clIntern.m_wType == type) return;
  m_clIntern.Libere();
  const uint16_t code = type & KSTYPE_MASK_CODE;
  switch (code) {
    case KSTYPE_BOOL: _Install<CAny_KSBOOL>(code, keep); break;
    case KSTYPE_UI1: _Install<CAny_KSUI1>(code, keep); break;
    case KSTYPE_UI2: _Install<CAny_KSUI2>(code, keep); break;
    case KSTYPE_UI4: _Install<CAny_KSUI4>(code, keep); break;
    case KSTYPE_UI8: _Install<CAny_KSUI8>(code, keep); break;
    case KSTYPE_I1: _Install<CAny_KSI1>(code, keep); break;
    case KSTYPE_I2: _Install<CAny_KSI2>(code, keep); break;
    case KSTYPE_I4: _Install<CAny_KSI4>(code, keep); break;
    case KSTYPE_I8:
    case KSTYPE_I8_BIS: _Install<CAny_KSI8>(KSTYPE_I8, keep); break;
    case KSTYPE_CY: _Install<CAny_KSCY>(code, keep); break;
    case KSTYPE_R4: _Install<CAny_KSR4>(code, keep); break;
    case KSTYPE_R8: _Install<CAny_KSR8>(code, keep); break;
    case KSTYPE_DECIMAL:
      try {
        _Install<CAny_KSDECIMAL>(code, keep);
      } catch (...) {
        // The factory threw: the value has no decimal object to release.
        m_clIntern.InstallBase();
        m_clIntern.m_wType = KSTYPE_VIDE;
        throw;
      }
      break;
    case KSTYPE_UIX: _Install<CAny_KSUIX>(code, keep); break;
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRW_148:
    case KSTYPE_DSTRW_149: _Install<CAny_KSDSTRW>(code, keep); break;
    case KSTYPE_CARA: _Install<CAny_KSCARA>(code, keep); break;
    case KSTYPE_PSTRA: _Install<CAny_KSPSTRA>(code, keep); break;
    case KSTYPE_DSTRA: _Install<CAny_KSDSTRA>(code, keep); break;
    case KSTYPE_DATEW: _Install<CAny_KSDATEW>(code, keep); break;
    case KSTYPE_TIMEW: _Install<CAny_KSTIMEW>(code, keep); break;
    case KSTYPE_DATETIME: _Install<CAny_KSDATETIME>(code, keep); break;
    case KSTYPE_DUREE: _Install<CAny_KSDUREE>(code, keep); break;
    case KSTYPE_BIN: _Install<CAny_KSBIN>(code, keep); break;
    case KSTYPE_BUFFER: _Install<CAny_KSBUFFER>(code, keep); break;
    case KSTYPE_MEMOIMG: _Install<CAny_KSMEMOIMG>(code, keep); break;
    case KSTYPE_CONVOYEUR: _Install<CAny_KSCONVOYEUR>(code, keep); break;
    case KSTYPE_POLICE: _Install<CAny_KSPOLICE>(code, keep); break;
    case KSTYPE_CARW: _Install<CAny_KSCARW>(code, keep); break;
    case KSTYPE_TABVALANY: _Install<CAny_KSTABVALANY>(code, keep); break;
    case KSTYPE_OBJET:
    case KSTYPE_OBJET_135:
    case KSTYPE_OBJET_136:
    case KSTYPE_OBJET_TRAITEMENT:
    case KSTYPE_OBJET_142:
    case KSTYPE_OBJET_143: _Install<CAny_KSOBJET_BASE>(code, keep); break;
    case KSTYPE_PSTRW: _Install<CAny_KSPSTRW>(code, keep); break;
    case KSTYPE_DINO: _Install<CAny_KSDINO>(code, keep); break;
    case KSTYPE_DATEA: _Install<CAny_KSDATEA>(code, keep); break;
    case KSTYPE_TIMEA: _Install<CAny_KSTIMEA>(code, keep); break;
    case KSTYPE_POINT: _Install<CAny_KSPOINT>(code, keep); break;
    case KSTYPE_RECTANGLE: _Install<CAny_KSRECTANGLE>(code, keep); break;
    default: _Install<CAny_Intern>(KSTYPE_VIDE, keep); break;
  }
}

void CAny::swap(CAny& other) {
  if (this == &other) return;
  BYTE held[sizeof(CAny_Intern)];
  std::memcpy(held, &m_clIntern, sizeof held);
  std::memcpy(static_cast<void*>(&m_clIntern), &other.m_clIntern, sizeof held);
  std::memcpy(static_cast<void*>(&other.m_clIntern), held, sizeof held);
}

// ---- Casts and text ---------------------------------------------------------

int CAny::__nCastTo(uint16_t type, const STOCAW* codePage, unsigned option) {
  if (nGetTypeCode() == type) return ANY_OK;
  return _nConvertFrom(*this, type, codePage, option);
}

namespace {

// Whether a copy of a value of this type word has the same type word: the
// numbers' and date-times' fixed forms and the two dynamic texts keep their
// code and their flags (a text of codes 148 and 149 is copied as 16, the
// objects drop the 0x400 flag).
bool CopyKeepsTypeWord(uint16_t word) {
  switch (word & KSTYPE_MASK_CODE) {
    case KSTYPE_BOOL:
    case KSTYPE_UI1:
    case KSTYPE_UI2:
    case KSTYPE_UI4:
    case KSTYPE_UI8:
    case KSTYPE_I1:
    case KSTYPE_I2:
    case KSTYPE_I4:
    case KSTYPE_I8:
    case KSTYPE_CY:
    case KSTYPE_R4:
    case KSTYPE_R8:
    case KSTYPE_UIX:
    case KSTYPE_DATETIME:
    case KSTYPE_DUREE:
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRA:
      return true;
    default:
      return false;
  }
}

}  // namespace

int CAny::__nCastFrom(const CAny& source, uint16_t type, const STOCAW* codePage, unsigned option) {
  if (&source == this || source.nGetTypeCode() == type || !CopyKeepsTypeWord(source.m_clIntern.m_wType)) {
    *this = source;
    return __nCastTo(type, codePage, option);
  }
  const int result = _nConvertFrom(source, type, codePage, option);
  // Refused, the value is the source's copy, as the cast of a copy leaves it.
  if (result >= 100) *this = source;
  return result;
}

int CAny::_nConvertFrom(const CAny& source, uint16_t type, const STOCAW* codePage, unsigned option) {
  if (gpfnConvDepExt == nullptr) return ANY_ERR_NOT_BOUND;
  STScratch scratch;
  // The host reads the source's value area: it never writes there.
  auto* area = const_cast<BYTE*>(source.m_clIntern.m_abyValue);
  const int result = gpfnConvDepExt(area, source.nGetTypeCode(), scratch.m_aby, type, option, codePage);
  if (result >= 100) return result;
  // The host's clean-up runs once whatever happens below, a throwing type
  // switch (the decimal factory) included.
  struct FinConversionGuard {
    STScratch& scratch;
    uint16_t type;
    ~FinConversionGuard() {
      if (gpfnFinConv != nullptr) gpfnFinConv(scratch.m_aby, type);
    }
  } finConversion{scratch, type};
  const uint16_t oldWord = source.m_clIntern.m_wType;
  __SetType(type, 0);
  // The host leaves a decimal object or a text pointer for these types, the
  // representation itself for the others.
  const uint16_t code = type & KSTYPE_MASK_CODE;
  if (code == KSTYPE_DECIMAL || code == KSTYPE_PSTRA || code == KSTYPE_PSTRW) {
    void* pointer;
    std::memcpy(&pointer, scratch.m_aby, sizeof pointer);
    m_clIntern.SetValue(pointer);
  } else {
    m_clIntern.SetValue(scratch.m_aby);
  }
  _ClearFlags();
  m_clIntern.m_wType |= oldWord & KSTYPE_FLAGS;
  return result;
}

int CAny::__s_nCastTo(void* destination, const wchar_t* text, uint16_t type, const STOCAW* codePage) {
  if (gpfnConvDepExt == nullptr) return ANY_ERR_NOT_BOUND;
  const wchar_t* source = text;
  return gpfnConvDepExt(&source, KSTYPE_PSTRW, destination, type, 1, codePage);
}

int CAny::__nCastToString(const wchar_t** text, const STOCAW* codePage) {
  const wchar_t* scratch = nullptr;
  if (m_clIntern.nGetPCWSTR(text != nullptr ? text : &scratch) == ANY_OK) return ANY_OK;
  const int result = __nCastTo(KSTYPE_DSTRW, codePage, 1);
  if (result < 100 && text != nullptr) m_clIntern.nGetPCWSTR(text);
  return result;
}

int CAny::__nCastToString(const char** text, const STOCAW* codePage) {
  const char* scratch = nullptr;
  if (m_clIntern.nGetPCASTR(text != nullptr ? text : &scratch) == ANY_OK) return ANY_OK;
  const int result = __nCastTo(KSTYPE_DSTRA, codePage, 1);
  if (result < 100 && text != nullptr) m_clIntern.nGetPCASTR(text);
  return result;
}

int CAny::__nSetString(const wchar_t* text, int length, const STOCAW* codePage) {
  const UINT page = CodePageOf(codePage);
  // Every character goes into the code page whole (a surrogate pair as the
  // one character it is), or the value stays as it was: none is replaced
  // on the way.
  if (text != nullptr && length >= -1 && !bAnsiCompatible(text, length, page)) return STRMEM_ERR_CONVERSION;
  CXYString<char> converted;
  const int result = converted.__nConversion(text, length, 0, page, 0, nullptr);
  if (result < 100) {
    __SetType(KSTYPE_DSTRA, 0);
    m_clIntern.SetValue(&converted);
    _ClearFlags();
  }
  return result;
}

namespace {

// The dynamic-string type of each width and its text accessor.
template <typename Char>
struct STStringKind;
template <>
struct STStringKind<wchar_t> {
  static constexpr uint16_t kType = KSTYPE_DSTRW;
  static bool bIsOwnString(uint8_t code) {
    return code == KSTYPE_DSTRW || code == KSTYPE_DSTRW_148 || code == KSTYPE_DSTRW_149;
  }
  static int nGetText(const CAny_Intern& value, const wchar_t** text) { return value.nGetPCWSTR(text); }
};
template <>
struct STStringKind<char> {
  static constexpr uint16_t kType = KSTYPE_DSTRA;
  static bool bIsOwnString(uint8_t code) { return code == KSTYPE_DSTRA; }
  static int nGetText(const CAny_Intern& value, const char** text) { return value.nGetPCASTR(text); }
};

template <typename Char>
int FillString(CAny& value, CXYString<Char>* out, const STOCAW* codePage) {
  using Kind = STStringKind<Char>;
  const CAny_Intern& intern = *value.pclGetIntern();
  if (Kind::bIsOwnString(value.nGetTypeCode())) return intern.nFillBuffer(out);
  const Char* text = nullptr;
  if (Kind::nGetText(intern, &text) == ANY_OK) return out->nAffecte(text, -1);
  if (gpfnConvDepExt == nullptr) return ANY_ERR_NOT_BOUND;
  STScratch scratch;
  auto* converted = new (scratch.m_aby) CXYString<Char>();
  const int result = gpfnConvDepExt(intern.m_abyValue, value.nGetTypeCode(), scratch.m_aby, Kind::kType, 0, codePage);
  if (result <= 99) *out = *converted;
  converted->~CXYString<Char>();
  return result;
}

}  // namespace

int CAny::__nFillString(CXYString<wchar_t>* out, const STOCAW* codePage) {
  return FillString(*this, out, codePage);
}

int CAny::__nFillString(CXYString<char>* out, const STOCAW* codePage) {
  return FillString(*this, out, codePage);
}

void CAny::__TransfertValeurInterne(uint16_t type, const void* raw) {
  // Whatever the old type and flags, its representation is freed through
  // its own behaviour, which leaves the base one: the new behaviour is then
  // installed whatever the type word was.
  m_clIntern.Libere();
  m_clIntern.m_wType = KSTYPE_VIDE;
  __SetType(type, 1);
  std::memcpy(m_clIntern.m_abyValue, raw, sizeof m_clIntern.m_abyValue);
}

int CAny::nUnshare() {
  switch (nGetTypeCode()) {
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRW_148:
    case KSTYPE_DSTRW_149: {
      CXYString<wchar_t>* text = CAny_KSDSTRW::pString(&m_clIntern);
      return text->nGetRef() > 1 ? text->__nPrepareModification(text->nGetLongueur()) : ANY_OK;
    }
    case KSTYPE_DSTRA: {
      CXYString<char>* text = CAny_KSDSTRA::pString(&m_clIntern);
      if (text->nGetRef() > 1 || text->nGetCapacite() < text->nGetLongueur()) {
        return text->__nPrepareModification(text->nGetLongueur());
      }
      return ANY_OK;
    }
    default:
      return ANY_OK;
  }
}

int CAny::_nCastFromBin(uint16_t type) {
  if (nGetTypeCode() != KSTYPE_BIN) return ANY_ERR_WRONG_SOURCE;
  // A reference of our own keeps the bytes while the type changes.
  const CKSBIN bytes = *CAny_KSBIN::pBin(&m_clIntern);
  if (bytes.pbyGet() == nullptr || bytes.nGetLongueur() != 8) return ANY_ERR_WRONG_SOURCE;
  __SetType(type, 1);
  std::memcpy(m_clIntern.m_abyValue, bytes.pbyGet(), 8);
  return ANY_OK;
}

int CAny::nCastFrom_BIN_DUREE_To_DUREE() { return _nCastFromBin(KSTYPE_DUREE); }

int CAny::nCastFrom_BIN_DATEHEURE_To_DATEHEURE() { return _nCastFromBin(KSTYPE_DATETIME); }

// ---- Getters ----------------------------------------------------------------

int CAny::nGetINT(int* out) const {
  *out = 0;
  switch (m_clIntern.m_wType) {
    case KSTYPE_BOOL:
    case KSTYPE_I4: *out = m_clIntern.tGet<int32_t>(); return ANY_OK;
    case KSTYPE_UI1: *out = m_clIntern.tGet<uint8_t>(); return ANY_OK;
    case KSTYPE_UI2: *out = m_clIntern.tGet<uint16_t>(); return ANY_OK;
    case KSTYPE_I1: *out = m_clIntern.tGet<int8_t>(); return ANY_OK;
    case KSTYPE_I2: *out = m_clIntern.tGet<int16_t>(); return ANY_OK;
    default: return ANY_ERR_NOT_AVAILABLE;
  }
}

int CAny::nGetINT_64(int64_t* out) const {
  *out = 0;
  switch (m_clIntern.m_wType) {
    case KSTYPE_BOOL:
    case KSTYPE_I4: *out = m_clIntern.tGet<int32_t>(); return ANY_OK;
    case KSTYPE_UI1: *out = m_clIntern.tGet<uint8_t>(); return ANY_OK;
    case KSTYPE_UI2: *out = m_clIntern.tGet<uint16_t>(); return ANY_OK;
    case KSTYPE_UI4: *out = m_clIntern.tGet<uint32_t>(); return ANY_OK;
    case KSTYPE_I1: *out = m_clIntern.tGet<int8_t>(); return ANY_OK;
    case KSTYPE_I2: *out = m_clIntern.tGet<int16_t>(); return ANY_OK;
    case KSTYPE_I8: *out = m_clIntern.tGet<int64_t>(); return ANY_OK;
    default: return ANY_ERR_NOT_AVAILABLE;
  }
}

int CAny::nGetBitField_64(uint64_t* out) const {
  *out = 0;
  switch (m_clIntern.m_wType) {
    case KSTYPE_UI1: *out = m_clIntern.tGet<uint8_t>(); return ANY_OK;
    case KSTYPE_UI2: *out = m_clIntern.tGet<uint16_t>(); return ANY_OK;
    case KSTYPE_UI4: *out = m_clIntern.tGet<uint32_t>(); return ANY_OK;
    case KSTYPE_UI8:
    case KSTYPE_UIX: *out = m_clIntern.tGet<uint64_t>(); return ANY_OK;
    case KSTYPE_I1: *out = static_cast<uint64_t>(static_cast<int64_t>(m_clIntern.tGet<int8_t>())); return ANY_OK;
    case KSTYPE_I2: *out = static_cast<uint64_t>(static_cast<int64_t>(m_clIntern.tGet<int16_t>())); return ANY_OK;
    case KSTYPE_I4: *out = static_cast<uint64_t>(static_cast<int64_t>(m_clIntern.tGet<int32_t>())); return ANY_OK;
    case KSTYPE_I8: *out = static_cast<uint64_t>(m_clIntern.tGet<int64_t>()); return ANY_OK;
    default: return ANY_ERR_NOT_AVAILABLE;
  }
}

int CAny::nGetREAL(double* out) const {
  switch (m_clIntern.m_wType) {
    case KSTYPE_R4: *out = m_clIntern.tGet<float>(); return ANY_OK;
    case KSTYPE_R8: *out = m_clIntern.tGet<double>(); return ANY_OK;
    default: return ANY_ERR_NOT_AVAILABLE;
  }
}

int CAny::nGetManipAUB(STManipAUB* out) const {
  switch (m_clIntern.m_wType) {
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRA:
    case KSTYPE_BIN:
    case KSTYPE_DSTRW_148:
    case KSTYPE_DSTRW_149:
      out->m_pData = m_clIntern.tGet<void*>();
      out->m_nType = m_clIntern.m_wType;
      return ANY_OK;
    default:
      return ANY_ERR_NOT_AVAILABLE;
  }
}

void* CAny::piGetTraitement() const {
  if (m_clIntern.m_wType != KSTYPE_OBJET_TRAITEMENT) return nullptr;
  IKSObjet* object = CAny_KSOBJET_BASE::pHeld(&m_clIntern);
  return object != nullptr ? object->piGetTraitement() : nullptr;
}

// ---- Typed setters ----------------------------------------------------------

void CAny::_SetTyped(uint16_t type, const void* source) {
  __SetType(type, 0);
  m_clIntern.SetValue(source);
  _ClearFlags();
}

void CAny::SetBOOL(int value) { _SetTyped(KSTYPE_BOOL, &value); }
void CAny::SetUI1(uint8_t value) { _SetTyped(KSTYPE_UI1, &value); }
void CAny::SetUI2(uint16_t value) { _SetTyped(KSTYPE_UI2, &value); }
void CAny::SetUI4(uint32_t value) { _SetTyped(KSTYPE_UI4, &value); }
void CAny::SetUI8(uint64_t value) { _SetTyped(KSTYPE_UI8, &value); }
void CAny::SetI1(int8_t value) { _SetTyped(KSTYPE_I1, &value); }
void CAny::SetI2(int16_t value) { _SetTyped(KSTYPE_I2, &value); }
void CAny::SetI4(int32_t value) { _SetTyped(KSTYPE_I4, &value); }
void CAny::SetI8(int64_t value) { _SetTyped(KSTYPE_I8, &value); }
void CAny::SetCY(const CMoney& value) { _SetTyped(KSTYPE_CY, &value); }
void CAny::SetR4(float value) { _SetTyped(KSTYPE_R4, &value); }
void CAny::SetR8(double value) { _SetTyped(KSTYPE_R8, &value); }
void CAny::SetDATE(const wchar_t* text) { _SetTyped(KSTYPE_DATEW, text); }
void CAny::SetDATEW(const wchar_t* text) { _SetTyped(KSTYPE_DATEW, text); }
void CAny::SetTIME(const wchar_t* text) { _SetTyped(KSTYPE_TIMEW, text); }
void CAny::SetTIMEW(const wchar_t* text) { _SetTyped(KSTYPE_TIMEW, text); }
void CAny::SetDATEA(const char* text) { _SetTyped(KSTYPE_DATEA, text); }
void CAny::SetTIMEA(const char* text) { _SetTyped(KSTYPE_TIMEA, text); }
void CAny::SetDATETIME(const CDateTime* value) { _SetTyped(KSTYPE_DATETIME, value); }
void CAny::SetDUREE(const CDureeBase* value) { _SetTyped(KSTYPE_DUREE, value); }

void CAny::SetBIN(const void* bytes, int size) {
  __SetType(KSTYPE_BIN, 0);
  m_clIntern.SetValue(bytes, size);
  _ClearFlags();
}

void CAny::SetValueByte(const void* data, intptr_t size) {
  m_clIntern.SetValue(data, size);
  _ClearFlags();
}
