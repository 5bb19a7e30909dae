#include "model/GVTypeInfo.h"

#include <ov/IGVItemDescription.h>

#include "driver/GVDeclaredType.h"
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
    case GV_IT_UNICODE: {
      // The driver reads a column of n characters that may take two UTF-16
      // units each (utf8mb4) into an item of 2n units: such an item makes
      // the column of its declared n characters again, never one twice as
      // wide.
      int width = item->nGetLogicalSize(0);
      const wchar_t* declared = g_pszDeclaredType(item);
      const auto characters = static_cast<int>(g_nDeclaredLength(declared));
      if ((g_bDeclaredAs(declared, L"varchar") || g_bDeclaredAs(declared, L"char")) && characters > 0 &&
          width == 2 * characters)
        width = characters;
      out->printf(m_clText.pszGet(), width);
      break;
    }
    default:
      out->printf(m_clText.pszGet(), item->nGetLogicalSize(0));
      break;
  }
}
