/*
 * Grows and empties one text; the call count, not the text's length, decides on the comma.
 */
#include "sql/ColumnList.h"

void CColumnList::Empty() {
  m_clText.m_nLength = 0;
  if (m_clText.m_pszBuffer != nullptr) m_clText.m_pszBuffer[0] = 0;
  m_nCount = 0;
}

void CColumnList::AddColumn(const wchar_t* name) {
  if (m_nCount > 0) m_clText.Add(L",", 1);
  if (name != nullptr && *name != 0) m_clText.Add(name);
  ++m_nCount;
}
