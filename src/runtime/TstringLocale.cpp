// The operations of the owned wide text that depend on the host's locale:
// case and accent maps, the comparison form, trimming, comparisons that
// ignore case and accents, and the ellipsis.
#include <climits>
#include <cwchar>

#include "runtime/STR.h"
#include "runtime/Tstring.h"

namespace {

// Case- and accent-insensitive compare flags, and the map to the comparison
// form of names (upper case without accents).
constexpr unsigned kIgnoreCaseAndAccents = 3;
constexpr unsigned kMapStandard = 3;
constexpr unsigned kMapNoAccent = 2;

}  // namespace

void CTString::_Map(unsigned flags, const wchar_t* source, size_t length) {
  if (length > static_cast<size_t>(INT_MAX)) return;
  const int needed = STR_nMapStringEx(flags, nullptr, 0, source, static_cast<int>(length));
  if (needed <= 0) {
    Vide();
    return;
  }
  // Mapped apart from the source, which may be this very buffer.
  CTString mapped;
  if (!mapped._bSetBufferSize(static_cast<size_t>(needed))) return;
  int written = STR_nMapStringEx(flags, mapped.m_pszText, needed, source, static_cast<int>(length));
  if (written < 0) written = 0;
  if (written > needed) written = needed;
  mapped.m_pszText[written] = 0;
  if (written < needed) mapped._bSetBufferSize(static_cast<size_t>(written));
  Transfert(mapped);
}

void CTString::SetStandard(const wchar_t* text) {
  if (text == nullptr || text[0] == 0) {
    Vide();
    return;
  }
  _Map(kMapStandard, text, std::wcslen(text));
}

void CTString::MapStringEx(unsigned flags) {
  if (nTaille() > 0) _Map(flags, m_pszText, std::wcslen(m_pszText));
}

void CTString::Majuscule() {
  if (m_pszText != nullptr) STR_ToUpper(m_pszText);
}

void CTString::Minuscule() {
  if (m_pszText != nullptr) STR_ToLower(m_pszText);
}

void CTString::SansAccent() {
  const long length = nTaille();
  for (long i = 0; i < length; ++i) {
    wchar_t mapped = m_pszText[i];
    STR_nMapCharEx(kMapNoAccent, &mapped, m_pszText[i]);
    m_pszText[i] = mapped;
  }
}

void CTString::RTrim(wchar_t ch) {
  if (m_pszText != nullptr) STR_SuppressRightCar(m_pszText, ch);
}

void CTString::LTrim(wchar_t ch) {
  if (m_pszText != nullptr) STR_SuppressLeftCar(m_pszText, ch);
}

void CTString::Trim(wchar_t ch) {
  if (m_pszText != nullptr) STR_SuppressSideCar(m_pszText, ch);
}

void CTString::Trim() {
  if (m_pszText != nullptr) STR_SuppressSideSpaces(m_pszText);
}

BOOL CTString::bEstEgalI(const wchar_t* text) const {
  return STR_nCompareW(pszGet(), text == nullptr ? L"" : text, kIgnoreCaseAndAccents) == 0;
}

BOOL CTString::bEstEgalI(const CTString& other) const { return bEstEgalI(other.pszGet()); }

BOOL CTString::bCommenceParI(const wchar_t* text) const {
  const long prefix = text == nullptr ? 0 : static_cast<long>(std::wcslen(text));
  if (prefix == 0) return TRUE;
  return prefix <= nTaille() && clGauche(prefix).bEstEgalI(text);
}

BOOL CTString::bTermineParI(const wchar_t* text) const {
  const long suffix = text == nullptr ? 0 : static_cast<long>(std::wcslen(text));
  if (suffix == 0) return TRUE;
  return suffix <= nTaille() && clDroite(suffix).bEstEgalI(text);
}

void CTString::RemplaceI(const wchar_t* oldText, const wchar_t* newText, long from) {
  __Remplace(oldText, newText, true, from);
}

void CTString::Ellipse(const wchar_t* src, unsigned long width, eELLIPSISPOSITION position) {
  const size_t length = src == nullptr ? 0 : std::wcslen(src);
  // Below three characters, or for an unknown position, the ellipsis
  // routine writes nothing: the string is then empty.
  const bool knownPosition = position == ELLIPSIS_END || position == ELLIPSIS_MIDDLE || position == ELLIPSIS_START;
  if (length == 0 || width <= 2 || (length > width && !knownPosition)) {
    Vide();
    return;
  }
  if (length <= width) {
    Set(src);
    return;
  }
  CTString shortened;
  if (!shortened._bSetBufferSize(width)) return;
  shortened.m_pszText[0] = 0;
  STR_Ellipsis(shortened.m_pszText, src, width, position);
  Set(shortened.pszGet());
}
