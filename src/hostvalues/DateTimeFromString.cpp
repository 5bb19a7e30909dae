// The date-time read from the texts of the host's date and time values.
#include <cstdint>

#include "hostvalues/datetime.h"

namespace {

constexpr int kDateCharacters = 8;

template <typename Char>
void FromText(CDateTimeBase* value, const Char* text) {
  value->m_nMilliJour = 0;
  // Whole fields only: no scaling of a field the text cuts.
  value->m_wAnnee = static_cast<uint16_t>(CDateTimeBase::nGetPropDateTime(text, 0, 4, 0));
  value->m_byMois = static_cast<uint8_t>(CDateTimeBase::nGetPropDateTime(text, 4, 2, 0));
  value->m_byJour = static_cast<uint8_t>(CDateTimeBase::nGetPropDateTime(text, 6, 2, 0));
  if (text == nullptr) return;
  for (int i = 0; i < kDateCharacters; ++i) {
    if (text[i] == 0) return;
  }
  if (text[kDateCharacters] != 0) value->__SetPartieHeure(text + kDateCharacters);
}

}  // namespace

void CDateTimeBase::FromString(const wchar_t* text) { FromText(this, text); }

void CDateTimeBase::FromString(const char* text) { FromText(this, text); }
