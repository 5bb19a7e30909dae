/*
 * Reads a tagged pointer as text or bytes without copying: sizes come from the length in the
 * string header found through the data pointer, and a null pointer falls back to static empty
 * data.
 */
#include "runtime/STManipAUB.h"

#include "runtime/BaseStrMem.h"
#include "runtime/XYString.h"

namespace {

const BYTE* EmptyBytes() { return reinterpret_cast<const BYTE*>(CBaseStrMem::ChaineVide); }

}  // namespace

bool STManipAUB::_bKnownType() const {
  return m_nType == TYPE_WIDE_TEXT || m_nType == TYPE_ANSI_TEXT || m_nType == TYPE_BINARY;
}

const char* STManipAUB::pszGetStringA() const {
  return m_pData != nullptr ? static_cast<const char*>(m_pData) : CBaseStrMem::ChaineVide;
}

const wchar_t* STManipAUB::pszGetStringW() const {
  return m_pData != nullptr ? static_cast<const wchar_t*>(m_pData) : CXYString<wchar_t>::ChaineVide;
}

const BYTE* STManipAUB::pbyGetContenu(size_t* size) const {
  // The header length leaves the terminator out, so it is added here: five wide characters give 20
  // + 4 = 24.
  size_t terminator = m_nType == TYPE_WIDE_TEXT ? 4 : m_nType == TYPE_ANSI_TEXT ? 1 : 0;
  const BYTE* data = pbyGetContenuUtile(size);
  if (_bKnownType()) *size += terminator;
  return data;
}

const BYTE* STManipAUB::pbyGetContenuUtile(size_t* size) const {
  *size = 0;
  // Tested first because the header may be read only through a non-null pointer of a known type.
  if (!_bKnownType() || m_pData == nullptr) return EmptyBytes();
  *size = static_cast<size_t>(StrMemHeaderOf(m_pData)->length);
  return static_cast<const BYTE*>(m_pData);
}

int STManipAUB::nGetLongueur() const {
  int bytes = nGetTailleUtile();
  return m_nType == TYPE_WIDE_TEXT ? bytes / static_cast<int>(sizeof(wchar_t)) : bytes;
}

int STManipAUB::nGetTailleUtile() const {
  if (!_bKnownType() || m_pData == nullptr) return 0;
  return StrMemHeaderOf(m_pData)->length;
}
