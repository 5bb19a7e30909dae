/*
 * Converts texts between wide characters and UTF-16 units or a code page, each converter keeping
 * the result in its own string. A conversion starts by releasing the previous result, so a pointer
 * obtained earlier from the same converter must not be used after converting again.
 */
#include "model/GVCodePageCnv.h"

#include <cwchar>
#include <vector>

#include "runtime/xEmulUnicode.h"

namespace {

// Twice this is 0x7FFFFFE0, so a byte count of two per unit still fits an int.
constexpr int64_t kLargest = 0x3FFFFFF0;

// A longer text is cut to the limit, not refused.
int Clamp(int64_t value) { return static_cast<int>(value < 0 ? 0 : (value > kLargest ? kLargest : value)); }

}  // namespace

bool CGVCodePageCnvIN::bConvert() {
  m_clConverted.ReleaseDynStr();
  if (m_pszSource == nullptr) return true;
  const int64_t length = m_llLength < 0 ? static_cast<int64_t>(std::wcslen(m_pszSource)) : m_llLength;
  if (length == 0) return true;
  if (m_nCodePage == kUTF16) {
    // The call without a buffer only counts the units; the second call writes them.
    const int units = WideCharToUTF16(m_pszSource, Clamp(length), nullptr, 0);
    std::vector<unsigned short> buffer(static_cast<size_t>(units > 0 ? units : 1));
    const int written = WideCharToUTF16(m_pszSource, Clamp(length), buffer.data(), units);
    if (written <= 0) return false;
    m_clConverted.nAffecte(reinterpret_cast<const char*>(buffer.data()), written * 2);
    return m_clConverted.nGetLongueur() == written * 2;
  }
  // A non-empty source that converts to nothing counts as a failure even when the conversion
  // returns 0.
  return m_clConverted.nConversion(m_pszSource, Clamp(length), static_cast<UINT>(m_nCodePage)) == 0 &&
         !m_clConverted.bEstVide();
}

const wchar_t* CGVCodePageCnvOUT::pszGetForZB() {
  m_clConverted.ReleaseDynStr();
  if (m_pSource == nullptr) return m_clConverted.pszGet();
  if (m_nCodePage == kUTF16) {
    const auto* units = static_cast<const unsigned short*>(m_pSource);
    m_clConverted.nAffecteUTF16(units, static_cast<int>(XALIGN_utf16len(units)));
  } else {
    const auto* text = static_cast<const char*>(m_pSource);
    m_clConverted.nConversion(text, -1, static_cast<UINT>(m_nCodePage));
  }
  return m_clConverted.pszGet();
}

const wchar_t* CGVCodePageCnvOUTPtr::pszGetForZB() {
  m_clConverted.ReleaseDynStr();
  if (m_pSource == nullptr) return nullptr;
  if (m_nCodePage == kUTF16) {
    // The length is in bytes: 7 bytes give 3 units, the odd byte being dropped.
    m_clConverted.nAffecteUTF16(static_cast<const unsigned short*>(m_pSource), Clamp(m_llLength / 2));
  } else if (m_llLength > 0) {
    m_clConverted.nConversion(static_cast<const char*>(m_pSource), Clamp(m_llLength), static_cast<UINT>(m_nCodePage));
  }
  return m_clConverted.pszGet();
}
