#include "model/GVTypeInfo.h"

#include <ov/IGVItemDescription.h>

#include "runtime/XYString.h"

CGVTypeInfo::CGVTypeInfo(const wchar_t* text, int format) : m_clText(text), m_bFormat(format) {}

void CGVTypeInfo::Format(IGVItemDescription* item, CXYString<wchar_t>* out) const {
  if (!m_bFormat) {
    out->Set(m_clText.pszGet());
    return;
  }
  switch (item->eGVGetItemType()) {
    case GV_IT_HEURE: {
      int digits = item->nGetItemSize() - 7;
      out->printf(m_clText.pszGet(), digits < 0 ? 0 : digits);
      break;
    }
    case GV_IT_DECIMAL:
      out->printf(m_clText.pszGet(), item->nGetIntegerPart() + item->nGetDecimalPart(), item->nGetDecimalPart());
      break;
    default:
      out->printf(m_clText.pszGet(), item->nGetLogicalSize(0));
      break;
  }
}
